#pragma once
// A SOAP reply from a camera, read into a small tree of elements by local name (the
// prefixes devices choose vary), with its fault, if it is one. Replies come from any
// device on the network: size, depth and element count are capped, and anything that is
// not a well-formed SOAP envelope is `Malformed`, never half read.
#include <QList>
#include <QString>

namespace vc {

struct XmlElement {
    QString name;  // local name, without prefix
    QString text;  // the element's own text, trimmed
    QList<QPair<QString, QString>> attributes;  // local name, value
    QList<XmlElement> children;

    QString attribute(const QString &localName) const;
    // The first element named `localName` at any depth below this one (breadth first), or
    // null.
    const XmlElement *find(const QString &localName) const;
    // Every element named `localName` below this one, in document order.
    QList<const XmlElement *> findAll(const QString &localName) const;
    // The text of find(localName), empty when there is none.
    QString textOf(const QString &localName) const;
};

struct SoapReply {
    enum class Kind { Answer, Fault, Malformed };
    Kind kind = Kind::Malformed;
    XmlElement header;
    XmlElement body;        // the Body element; its first child is the answer
    QString faultCode;      // the innermost fault subcode's local part ("NotAuthorized")
    QString faultReason;    // the device's own words
    QString problem;        // why a reply counts as malformed (for the log)
};

// Caps on what one reply may hold.
inline constexpr qsizetype SoapReplyMaxBytes = 1 << 20;
inline constexpr int SoapReplyMaxDepth = 32;
inline constexpr int SoapReplyMaxElements = 20000;

SoapReply parseSoapReply(const QByteArray &data);

}  // namespace vc
