// Makes a control from the class name a layout uses ("Button", "List", "FileTree", ...).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace lumidex::toolkit {

class Control;

// A new control of that class as a child of `parent`, or null for a class the toolkit does not
// know. Class names compare without case.
Control* createControl(const QString& className, QWidget* parent);

// Every class name createControl knows, for the documentation test.
QStringList knownControlClasses();

} // namespace lumidex::toolkit
