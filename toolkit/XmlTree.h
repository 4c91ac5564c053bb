// A layout file as a plain tree of elements with their attributes in file order, read with
// QXmlStreamReader. Layout files are small, so the builder works on this tree rather than on
// the stream.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace lumidex::toolkit {

struct XmlElement
{
    QString tag;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlElement> children;
    qint64 line = 0;

    // The value of an attribute (names compare without case), or a null string.
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
};

struct XmlDocument
{
    XmlElement root;      // tag empty when the file held no element
    QString error;        // empty when the file was well-formed
    qint64 errorLine = 0; // where the error was found
};

// Parses a layout file. Contract: never fails; on malformed XML the elements read before the
// error are kept (unclosed ones included) and `error` says what went wrong. Nesting deeper
// than maxDepth is refused as an error.
XmlDocument parseXml(const QByteArray& bytes);

constexpr int maxXmlDepth = 64;

} // namespace lumidex::toolkit
