// Builds controls from the layout files of the skin package: a window layout (a <Window>
// element with its fonts, styles and frame, and its controls), or a fragment (one control
// element with its children) for included parts and list row templates. Every problem of a
// layout (a missing file or include, malformed XML, an unknown class or attribute) is written
// to stderr with the file and line, and the build goes on with what it can make.
#pragma once

#include "toolkit/LayoutResources.h"

#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace lumidex::toolkit {

class Control;
class ContainerUI;
class SkinPackage;

// The frame a window layout asks for.
struct WindowFrameSpec
{
    QSize size;        // initial size; empty: none given
    QSize minimumSize; // empty: none
    QSize maximumSize; // empty: none
    int captionHeight = 0;
    int sizeBorder = 0;
    int cornerRadius = 0;
    QString title;
};

struct BuiltWindow
{
    WindowFrameSpec frame;
    std::shared_ptr<LayoutResources> resources;
    ContainerUI* root = nullptr; // child of the host; never null
};

class LayoutBuilder
{
public:
    // Builds the window layout `path` of `package` into `host`. Never fails: a missing or empty
    // layout gives an empty root container.
    static BuiltWindow buildWindow(const QString& path, QWidget& host, const SkinPackage& package);

    // Builds the fragment `path` as a child of `parent` with the resources of the window that
    // holds it. Never fails: a missing fragment gives an empty container.
    static Control* buildFragment(const QString& path, QWidget& parent,
                                  std::shared_ptr<const LayoutResources> resources);
    static Control* buildFragment(const QString& path, QWidget& parent,
                                  std::shared_ptr<const LayoutResources> resources,
                                  const SkinPackage& package);

    // How deep includes may nest; deeper ones, and a file that includes itself again, are left
    // out.
    static constexpr int maxIncludeDepth = 8;
};

} // namespace lumidex::toolkit
