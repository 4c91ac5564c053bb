// Layout files into element trees.
#include "toolkit/XmlTree.h"

#include <QXmlStreamReader>

namespace lumidex::toolkit {

QString XmlElement::attribute(const QString& name) const
{
    for (const auto& [key, value] : attributes) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return QString();
}

bool XmlElement::hasAttribute(const QString& name) const
{
    for (const auto& attribute : attributes) {
        if (attribute.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

XmlDocument parseXml(const QByteArray& bytes)
{
    XmlDocument document;
    QXmlStreamReader reader(bytes);
    std::vector<XmlElement*> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (static_cast<int>(open.size()) >= maxXmlDepth) {
                reader.raiseError(QStringLiteral("elements nested deeper than %1").arg(maxXmlDepth));
                break;
            }
            XmlElement* element = nullptr;
            if (open.empty()) {
                if (!document.root.tag.isEmpty()) {
                    break;
                }
                element = &document.root;
            } else {
                open.back()->children.emplace_back();
                element = &open.back()->children.back();
            }
            element->tag = reader.name().toString();
            element->line = reader.lineNumber();
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                element->attributes.emplace_back(attribute.name().toString(), attribute.value().toString());
            }
            open.push_back(element);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                open.pop_back();
            }
        }
    }
    if (reader.hasError()) {
        document.error = reader.errorString();
        document.errorLine = reader.lineNumber();
    }
    return document;
}

} // namespace lumidex::toolkit
