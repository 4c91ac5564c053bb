// The layout builder: element trees into controls.
#include "toolkit/LayoutBuilder.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ControlFactory.h"
#include "toolkit/SkinPackage.h"
#include "toolkit/XmlTree.h"

#include <algorithm>
#include <cstdio>

namespace lumidex::toolkit {

namespace {

// Holds what one build needs: the package files are read from, the resources given to each new
// control, and the stack of files being built, which catches an include loop. It lives only for
// one buildWindow or buildFragment call.
class Builder
{
public:
    Builder(const SkinPackage& package, std::shared_ptr<const LayoutResources> resources)
        : m_package(package)
        , m_resources(std::move(resources))
    { }

    // buildWindow calls this after reading fonts and styles and before building any control, so
    // every control gets the window's own resources.
    void setResources(std::shared_ptr<const LayoutResources> resources)
    {
        m_resources = std::move(resources);
    }
    // Pushes the same lookup key that include compares, so the top file including itself is caught
    // too.
    void enterFile(const QString& path) { m_includeStack.push_back(SkinPackage::lookupKey(path)); }

    // The element tree of a file, or nothing when the package lacks it.
    std::optional<XmlDocument> load(const QString& path) const
    {
        const std::optional<QByteArray> bytes = m_package.read(path);
        if (!bytes) {
            std::fprintf(stderr, "layout %s: not in the skin package\n", qUtf8Printable(path));
            return std::nullopt;
        }
        // A parse error is only reported: the elements read before it are still built.
        XmlDocument document = parseXml(*bytes);
        if (!document.error.isEmpty()) {
            std::fprintf(stderr, "layout %s line %lld: malformed XML: %s (the part before it is used)\n",
                         qUtf8Printable(path), static_cast<long long>(document.errorLine),
                         qUtf8Printable(document.error));
        }
        // A document without a root element counts as missing, and the caller builds nothing from
        // it.
        if (document.root.tag.isEmpty()) {
            std::fprintf(stderr, "layout %s: holds no element\n", qUtf8Printable(path));
            return std::nullopt;
        }
        return document;
    }

    void report(const QString& path, const XmlElement& element, const QString& text) const
    {
        std::fprintf(stderr, "layout %s line %lld: %s\n", qUtf8Printable(path),
                     static_cast<long long>(element.line), qUtf8Printable(text));
    }

    void applyAttributes(Control& control, const AttributeList& attributes, const QString& path,
                         const XmlElement& element) const
    {
        for (const auto& [key, value] : attributes) {
            const QString name = key.toLower();
            // style is skipped here because buildControl applies the named style before the
            // element's own attributes.
            if (name == QLatin1String("style")) {
                continue;
            }
            // Each failure is reported, and the remaining attributes are still applied.
            if (!control.applyAttribute(name, value)) {
                report(path, element,
                       QStringLiteral("%1: attribute %2='%3' is unknown or its value is wrong")
                           .arg(element.tag, key, value));
            }
        }
    }

    // Builds the children of `element` into `parent`.
    void buildChildren(const XmlElement& element, ContainerUI& parent, const QString& path, int depth)
    {
        for (const XmlElement& child : element.children) {
            // Tags are matched without regard to case, so "include" works as well as "Include".
            if (child.tag.compare(QLatin1String("Include"), Qt::CaseInsensitive) == 0) {
                include(child, parent, path, depth);
            } else if (child.tag.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0 ||
                       child.tag.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0) {
                // Fonts and styles are read only from the Window's direct children, before any
                // control is built.
                report(path, child,
                       QStringLiteral("<%1> belongs directly below <Window>; ignored").arg(child.tag));
            } else {
                buildControl(child, parent, path, depth);
            }
        }
    }

    Control* buildControl(const XmlElement& element, QWidget& parent, const QString& path, int depth)
    {
        // The factory makes the control as a child of parent, which owns it.
        Control* control = createControl(element.tag, &parent);
        if (control == nullptr) {
            report(path, element,
                   QStringLiteral("unknown control class '%1'; built as a plain container").arg(element.tag));
            // An unknown class still yields a container, so its children are built and the layout
            // keeps its shape.
            control = new ContainerUI(&parent);
            control->setClassName(element.tag);
        }
        // Resources are set before any attribute, since attributes such as a font index are read
        // against them.
        control->setResources(m_resources);
        const QString styleName = element.attribute(QStringLiteral("style"));
        if (!styleName.isEmpty()) {
            const auto style = m_resources->styles.find(styleName);
            if (style == m_resources->styles.end()) {
                report(path, element, QStringLiteral("unknown style '%1'").arg(styleName));
            } else {
                // The style goes first, so the element's own attributes override the style's
                // values for the same names.
                applyAttributes(*control, style->second, path, element);
            }
        }
        applyAttributes(*control, element.attributes, path, element);
        if (auto* container = dynamic_cast<ContainerUI*>(control)) {
            // Children are built only after the parent's attributes are set; finishBuilding then
            // runs after them.
            buildChildren(element, *container, path, depth);
        } else if (!element.children.empty()) {
            report(path, element,
                   QStringLiteral("%1 cannot hold controls; its children are ignored").arg(element.tag));
        }
        control->finishBuilding();
        return control;
    }

    void include(const XmlElement& element, ContainerUI& parent, const QString& path, int depth)
    {
        const QString source = element.attribute(QStringLiteral("source"));
        if (source.isEmpty()) {
            report(path, element, QStringLiteral("<Include> without source"));
            return;
        }
        // Depth counts nested includes; past the limit the include is reported and left out, which
        // also ends loops that the stack check cannot see.
        if (depth >= LayoutBuilder::maxIncludeDepth) {
            report(path, element,
                   QStringLiteral("includes nest deeper than %1 (a loop?); '%2' is left out")
                       .arg(LayoutBuilder::maxIncludeDepth)
                       .arg(source));
            return;
        }
        const QString key = SkinPackage::lookupKey(source);
        // A file already on the stack would include itself again without end, so it is left out.
        if (std::find(m_includeStack.begin(), m_includeStack.end(), key) != m_includeStack.end()) {
            report(path, element, QStringLiteral("'%1' includes itself; left out").arg(source));
            return;
        }
        const std::optional<XmlDocument> document = load(source);
        if (!document) {
            report(path, element, QStringLiteral("include '%1' is left out").arg(source));
            return;
        }
        m_includeStack.push_back(key);
        Control* root = buildFragmentRoot(document->root, parent, source, depth + 1);
        // The key is popped right after building, so the same file may be included again side by
        // side, just not inside itself.
        m_includeStack.pop_back();
        // Attributes on <Include> (a name, a virtual window, a size) apply to the included root.
        AttributeList overrides;
        // Every attribute except source is passed on to the included root, where it overrides the
        // root's own attributes.
        for (const auto& attribute : element.attributes) {
            if (attribute.first.compare(QLatin1String("source"), Qt::CaseInsensitive) != 0) {
                overrides.push_back(attribute);
            }
        }
        applyAttributes(*root, overrides, path, element);
        // finishBuilding runs a second time on the included root, now after the overrides.
        root->finishBuilding();
    }

    Control* buildFragmentRoot(const XmlElement& root, QWidget& parent, const QString& path, int depth)
    {
        // A Window root is reported and its children are built into a vertical layout instead. Any
        // Font or Style among them is reported by buildChildren.
        if (root.tag.compare(QLatin1String("Window"), Qt::CaseInsensitive) == 0) {
            report(path, root,
                   QStringLiteral("an included part or row template holds one control, not a <Window>"));
            auto* container = new VerticalLayoutUI(&parent);
            container->setResources(m_resources);
            buildChildren(root, *container, path, depth);
            container->finishBuilding();
            return container;
        }
        if (root.tag.compare(QLatin1String("Include"), Qt::CaseInsensitive) == 0) {
            // An Include root is wrapped in a container that takes the included control, so the
            // caller still receives one control.
            auto* container = new ContainerUI(&parent);
            container->setResources(m_resources);
            include(root, *container, path, depth);
            container->finishBuilding();
            return container;
        }
        return buildControl(root, parent, path, depth);
    }

    // Static, taking the builder only for reporting.
    static FontSpec readFont(const XmlElement& element, const QString& path, const Builder& builder)
    {
        FontSpec font;
        for (const auto& [key, value] : element.attributes) {
            const QString name = key.toLower();
            bool ok = true;
            if (name == QLatin1String("name") || name == QLatin1String("family")) {
                font.family = value;
            } else if (name == QLatin1String("size")) {
                const std::optional<int> size = parseInt(value);
                // A size outside 1..200 is reported, and the spec keeps its default of 12 px.
                ok = size && *size > 0 && *size <= 200;
                font.pixelSize = ok ? *size : font.pixelSize;
            } else if (name == QLatin1String("bold") || name == QLatin1String("italic") ||
                       name == QLatin1String("underline")) {
                const std::optional<bool> flag = parseBool(value);
                ok = flag.has_value();
                // Binds to whichever of the three flags the name picked; an unparsable value is
                // reported and turns the flag off.
                bool& target = name == QLatin1String("bold")
                    ? font.bold
                    : (name == QLatin1String("italic") ? font.italic : font.underline);
                target = flag.value_or(false);
            } else if (name != QLatin1String("default") && name != QLatin1String("id")) {
                ok = false;
            }
            if (!ok) {
                builder.report(path, element,
                               QStringLiteral("Font: attribute %1='%2' is unknown or its value is wrong")
                                   .arg(key, value));
            }
        }
        return font;
    }

    // Reads the frame's own attributes and hands every other attribute back through rest, for the
    // root container.
    WindowFrameSpec readFrame(const XmlElement& window, AttributeList& rest, const QString& path) const
    {
        WindowFrameSpec frame;
        for (const auto& [key, value] : window.attributes) {
            const QString name = key.toLower();
            bool ok = true;
            if (name == QLatin1String("size")) {
                const std::optional<QSize> size = parseSize(value);
                ok = size.has_value();
                // An unparsable size is reported and leaves an invalid QSize.
                frame.size = size.value_or(QSize());
            } else if (name == QLatin1String("mininfo") || name == QLatin1String("minsize")) {
                const std::optional<QSize> size = parseSize(value);
                ok = size.has_value();
                frame.minimumSize = size.value_or(QSize());
            } else if (name == QLatin1String("maxinfo") || name == QLatin1String("maxsize")) {
                const std::optional<QSize> size = parseSize(value);
                ok = size.has_value();
                frame.maximumSize = size.value_or(QSize());
            } else if (name == QLatin1String("caption")) {
                // A height, or "l,t,r,b" of which the bottom is the band's height.
                const std::optional<int> height = parseInt(value);
                const auto edges = parseIntList(value, 4);
                ok = (height && *height >= 0) || edges.has_value();
                // For "0,0,0,30" the list form gives a band of 30; a negative bottom becomes 0.
                frame.captionHeight = height ? *height : (edges ? std::max(0, (*edges)[3]) : 0);
            } else if (name == QLatin1String("sizebox")) {
                const std::optional<QMargins> margins = parseMargins(value);
                ok = margins.has_value();
                // Only the left margin is used: "4,4,4,4" gives a border of 4.
                frame.sizeBorder = margins ? margins->left() : 0;
            } else if (name == QLatin1String("roundcorner")) {
                const std::optional<int> radius = parseInt(value);
                const auto pair = parseIntList(value, 2);
                ok = (radius && *radius >= 0) || pair.has_value();
                // A pair such as "6,6" takes its first number as the radius.
                frame.cornerRadius = radius ? *radius : (pair ? std::max(0, (*pair)[0]) : 0);
            } else if (name == QLatin1String("title")) {
                frame.title = value;
            } else {
                rest.emplace_back(key, value);
            }
            if (!ok) {
                report(path, window,
                       QStringLiteral("Window: attribute %1='%2' has a wrong value").arg(key, value));
            }
        }
        return frame;
    }

private:
    // A reference only, so the package must outlive the builder.
    const SkinPackage& m_package;
    std::shared_ptr<const LayoutResources> m_resources;
    // Holds lookup keys, outermost first; include pushes and pops around each nested file.
    std::vector<QString> m_includeStack; // the files being built, outermost first
};

} // namespace

BuiltWindow LayoutBuilder::buildWindow(const QString& path, QWidget& host, const SkinPackage& package)
{
    BuiltWindow built;
    // The window's own resources, filled with its fonts and styles below and shared with all its
    // controls through built.resources.
    built.resources = std::make_shared<LayoutResources>();
    Builder builder(package, LayoutResources::fallback());
    // The window file is on the stack at once, so an include of it from inside is caught.
    builder.enterFile(path);
    const std::optional<XmlDocument> document = builder.load(path);

    AttributeList rootAttributes;
    const XmlElement* window = nullptr;
    if (document) {
        if (document->root.tag.compare(QLatin1String("Window"), Qt::CaseInsensitive) == 0) {
            window = &document->root;
            built.frame = builder.readFrame(*window, rootAttributes, path);
        } else {
            builder.report(
                path, document->root,
                QStringLiteral("a window layout starts with <Window>, not <%1>").arg(document->root.tag));
        }
    }
    // Fonts and styles first: controls anywhere in the file may use them.
    if (window != nullptr) {
        for (const XmlElement& child : window->children) {
            if (child.tag.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
                // A missing or unparsable default attribute counts as false.
                const std::optional<bool> isDefault = parseBool(child.attribute(QStringLiteral("default")));
                built.resources->fonts.add(Builder::readFont(child, path, builder),
                                           isDefault.value_or(false));
            } else if (child.tag.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0) {
                const QString name = child.attribute(QStringLiteral("name"));
                if (name.isEmpty()) {
                    builder.report(path, child, QStringLiteral("<Style> without name"));
                } else {
                    built.resources->styles.emplace(
                        name, parseStyleValue(child.attribute(QStringLiteral("value"))));
                }
            }
        }
    }
    if (built.resources->fonts.size() == 0) {
        // Without any Font element the table still gets a default font, so font lookups have
        // something to return.
        built.resources->fonts.add(FontSpec(), true);
    }
    builder.setResources(built.resources);

    // The root container is made even when the file is missing or has the wrong root, so the host
    // always receives a root.
    auto* root = new VerticalLayoutUI(&host);
    root->setResources(built.resources);
    root->setClassName(QStringLiteral("Window"));
    // rootAttributes is filled only by readFrame, which runs only when window is set, so window is
    // never dereferenced while null here.
    for (const auto& [key, value] : rootAttributes) {
        if (!root->applyAttribute(key.toLower(), value)) {
            builder.report(
                path, *window,
                QStringLiteral("Window: attribute %1='%2' is unknown or its value is wrong").arg(key, value));
        }
    }
    if (window != nullptr) {
        // A copy holding only the control children, so Font and Style, already read, are not
        // reported again by buildChildren.
        XmlElement controls;
        for (const XmlElement& child : window->children) {
            if (child.tag.compare(QLatin1String("Font"), Qt::CaseInsensitive) != 0 &&
                child.tag.compare(QLatin1String("Style"), Qt::CaseInsensitive) != 0) {
                controls.children.push_back(child);
            }
        }
        // The window's controls start at include depth 0.
        builder.buildChildren(controls, *root, path, 0);
    }
    root->finishBuilding();
    built.root = root;
    return built;
}

Control* LayoutBuilder::buildFragment(const QString& path, QWidget& parent,
                                      std::shared_ptr<const LayoutResources> resources)
{
    // This overload reads from the embedded package.
    return buildFragment(path, parent, std::move(resources), SkinPackage::embedded());
}

Control* LayoutBuilder::buildFragment(const QString& path, QWidget& parent,
                                      std::shared_ptr<const LayoutResources> resources,
                                      const SkinPackage& package)
{
    // Without resources the fallback set is used for building.
    Builder builder(package, resources ? resources : LayoutResources::fallback());
    builder.enterFile(path);
    const std::optional<XmlDocument> document = builder.load(path);
    if (!document) {
        // When the file is missing or holds no element, an empty container stands in, so the
        // caller always receives a control.
        auto* empty = new ContainerUI(&parent);
        empty->setResources(resources);
        return empty;
    }
    return builder.buildFragmentRoot(document->root, parent, path, 0);
}

} // namespace lumidex::toolkit
