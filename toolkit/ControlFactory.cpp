// The table of control classes.
#include "toolkit/ControlFactory.h"

#include "toolkit/ButtonUI.h"
#include "toolkit/CButtonExUI.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/CDiskListUI.h"
#include "toolkit/CLabelExUI.h"
#include "toolkit/CPaginationUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/RichEditUI.h"
#include "toolkit/SplitterUI.h"
#include "toolkit/TreeUI.h"
#include "toolkit/WebBrowserUI.h"

#include <functional>
#include <utility>

namespace lumidex::toolkit {

namespace {

using Maker = std::function<Control*(QWidget*)>;

// Each entry builds the concrete class and hands it back as Control*, the common base the builder
// works with.
template <typename Kind>
Maker maker()
{
    return [](QWidget* parent) -> Control* { return new Kind(parent); };
}

const std::vector<std::pair<QString, Maker>>& classes()
{
    // A function-local static, built once on first use. The entries' order is the order
    // createControl searches and the order knownControlClasses lists.
    static const std::vector<std::pair<QString, Maker>> table = {
        {QStringLiteral("Control"), maker<ControlWidget>()},
        {QStringLiteral("Container"), maker<ContainerUI>()},
        {QStringLiteral("VerticalLayout"), maker<VerticalLayoutUI>()},
        {QStringLiteral("HorizontalLayout"), maker<HorizontalLayoutUI>()},
        {QStringLiteral("TabLayout"), maker<TabLayoutUI>()},
        {QStringLiteral("Splitter"), maker<SplitterUI>()},
        {QStringLiteral("Label"), maker<LabelUI>()},
        {QStringLiteral("Text"), maker<TextUI>()},
        {QStringLiteral("Button"), maker<ButtonUI>()},
        {QStringLiteral("Option"), maker<OptionUI>()},
        {QStringLiteral("CheckBox"), maker<CheckBoxUI>()},
        {QStringLiteral("Edit"), maker<EditUI>()},
        {QStringLiteral("Progress"), maker<ProgressUI>()},
        {QStringLiteral("List"), maker<ListUI>()},
        {QStringLiteral("ListHeader"), maker<ListHeaderUI>()},
        {QStringLiteral("ListHeaderItem"), maker<ListHeaderItemUI>()},
        {QStringLiteral("Tree"), maker<TreeUI>()},
        {QStringLiteral("RichEdit"), maker<RichEditUI>()},
        {QStringLiteral("WebBrowser"), maker<WebBrowserUI>()},
        {QStringLiteral("ButtonGif"), maker<CButtonGifUI>()},
        {QStringLiteral("ButtonEx"), maker<CButtonExUI>()},
        {QStringLiteral("LabelEx"), maker<CLabelExUI>()},
        {QStringLiteral("Pagination"), maker<CPaginationUI>()},
        {QStringLiteral("FileTree"), maker<CFileTreeUI>()},
        {QStringLiteral("DiskList"), maker<CDiskListUI>()},
    };
    return table;
}

} // namespace

// A linear search that ignores case. The stored class name is the table's spelling, so a layout's
// "button" makes a control whose className() is "Button". An unknown name creates nothing and
// returns null.
Control* createControl(const QString& className, QWidget* parent)
{
    for (const auto& [name, make] : classes()) {
        if (name.compare(className, Qt::CaseInsensitive) == 0) {
            Control* control = make(parent);
            control->setClassName(name);
            return control;
        }
    }
    return nullptr;
}

// Names use the table's spelling and order.
QStringList knownControlClasses()
{
    QStringList names;
    for (const auto& entry : classes()) {
        names.append(entry.first);
    }
    return names;
}

} // namespace lumidex::toolkit
