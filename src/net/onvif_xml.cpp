/*
 * Parses reply bytes into an owned tree of XmlElement nodes, each holding a local name, its
 * attributes and trimmed text, with caps on byte size, element count and depth. It then checks
 * that the root is a SOAP 1.2 or 1.1 Envelope with a Body, and marks the reply as an Answer or,
 * when the body's first child is Fault, as a Fault with its code and reason. Lookups go by local
 * name alone, so namespace prefixes never matter. find is breadth-first, findAll is a depth-first
 * pre-order, and textOf uses find.
 */
#include "net/onvif_xml.h"

#include <QXmlStreamReader>

namespace vc {

// The first attribute with that local name wins. A missing attribute and an empty one both give an
// empty string.
QString XmlElement::attribute(const QString &localName) const {
    for (const auto &[name, value] : attributes)
        if (name == localName) return value;
    return {};
}

// This searches level by level and never checks `this` itself, so the shallowest match wins. For
// example, textOf("Name") on a Profiles element finds the profile's own Name before the Name
// inside its VideoEncoderConfiguration.
const XmlElement *XmlElement::find(const QString &localName) const {
    QList<const XmlElement *> level{this};
    while (!level.isEmpty()) {
        QList<const XmlElement *> next;
        for (const XmlElement *e : level)
            for (const XmlElement &child : e->children) {
                if (child.name == localName) return &child;
                next.append(&child);
            }
        level = next;
    }
    return nullptr;
}

// Matches are collected in document order, including matches nested inside other matches. `this`
// itself is never included.
QList<const XmlElement *> XmlElement::findAll(const QString &localName) const {
    QList<const XmlElement *> out;
    for (const XmlElement &child : children) {
        if (child.name == localName) out.append(&child);
        out += child.findAll(localName);
    }
    return out;
}

QString XmlElement::textOf(const QString &localName) const {
    const XmlElement *e = find(localName);
    // A missing element and an empty one both give an empty string.
    return e ? e->text : QString();
}

namespace {

bool isSoapNamespace(QStringView uri) {
    return uri == QLatin1String("http://www.w3.org/2003/05/soap-envelope") ||
           uri == QLatin1String("http://schemas.xmlsoap.org/soap/envelope/");
}

// Only the problem text is set. kind keeps SoapReply's default, and header and body stay empty.
SoapReply malformed(const QString &problem) {
    SoapReply reply;
    reply.problem = problem;
    return reply;
}

// "ter:NotAuthorized" -> "NotAuthorized".
QString localPart(const QString &qualified) { return qualified.section(QLatin1Char(':'), -1).trimmed(); }

void readFault(SoapReply &reply, const XmlElement &fault) {
    reply.kind = SoapReply::Kind::Fault;
    // SOAP 1.2 nests Subcode in Subcode; the innermost says most. SOAP 1.1 has faultcode.
    const XmlElement *code = fault.find(QStringLiteral("Code"));
    QString value;
    // Descends through Subcode elements, keeping the last non-empty Value seen. For Code{Value
    // "s:Sender", Subcode{Value "ter:NotAuthorized"}}, this yields "ter:NotAuthorized", which
    // becomes "NotAuthorized".
    for (const XmlElement *level = code; level;) {
        for (const XmlElement &child : level->children)
            if (child.name == QLatin1String("Value") && !child.text.isEmpty()) value = child.text;
        const XmlElement *deeper = nullptr;
        for (const XmlElement &child : level->children)
            if (child.name == QLatin1String("Subcode")) deeper = &child;
        level = deeper;
    }
    // SOAP 1.1 faults have no Code, so their faultcode is used.
    if (value.isEmpty()) value = fault.textOf(QStringLiteral("faultcode"));
    reply.faultCode = localPart(value);
    // The SOAP 1.2 Reason/Text is used, or the 1.1 faultstring when that is empty.
    reply.faultReason = fault.textOf(QStringLiteral("Text"));
    if (reply.faultReason.isEmpty()) reply.faultReason = fault.textOf(QStringLiteral("faultstring"));
}

}  // namespace

SoapReply parseSoapReply(const QByteArray &data) {
    // The size cap is checked before any parsing, so an oversized reply costs nothing to reject.
    if (data.size() > SoapReplyMaxBytes) return malformed(QStringLiteral("reply larger than 1 MiB"));
    QXmlStreamReader xml(data);
    XmlElement root;
    // Only the innermost open element's child list ever grows, and all its earlier children are
    // already closed. The pointers held here to ancestors therefore stay valid.
    QList<XmlElement *> open;  // the path from the root to the element being read
    bool rootSeen = false, envelope = false;
    int elements = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++elements > SoapReplyMaxElements) return malformed(QStringLiteral("too many elements"));
            if (open.size() >= SoapReplyMaxDepth) return malformed(QStringLiteral("nested too deep"));
            XmlElement *element;
            if (open.isEmpty()) {
                if (rootSeen) return malformed(QStringLiteral("more than one root element"));
                rootSeen = true;
                // Only the root is checked against the SOAP namespaces. Deeper elements keep their
                // local names alone.
                envelope = xml.name() == QLatin1String("Envelope") && isSoapNamespace(xml.namespaceUri());
                element = &root;
            } else {
                open.last()->children.append(XmlElement{});
                element = &open.last()->children.last();
            }
            element->name = xml.name().toString();
            for (const QXmlStreamAttribute &a : xml.attributes())
                element->attributes.append({a.name().toString(), a.value().toString()});
            open.append(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            // Text is the sum of all character runs directly inside the element, including
            // whitespace between its children, trimmed when the element closes.
            open.last()->text = open.last()->text.trimmed();
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Characters outside the root element are dropped.
            if (!open.isEmpty()) open.last()->text += xml.text();
            break;
        default:
            break;
        }
    }
    // A reader error also ends the loop, so errors are checked only here.
    if (xml.hasError()) return malformed(QStringLiteral("not well-formed XML: ") + xml.errorString());
    if (!rootSeen) return malformed(QStringLiteral("no XML in the reply"));
    if (!envelope) return malformed(QStringLiteral("not a SOAP envelope: <") + root.name + QLatin1Char('>'));

    SoapReply reply;
    const XmlElement *body = nullptr;
    for (const XmlElement &child : root.children) {
        if (child.name == QLatin1String("Body")) body = &child;
        // If Body or Header appears more than once, the last one wins. The Header is copied whole
        // so RelatesTo can be read later.
        if (child.name == QLatin1String("Header")) reply.header = child;
    }
    if (!body) return malformed(QStringLiteral("SOAP envelope without a body"));
    reply.body = *body;
    reply.kind = SoapReply::Kind::Answer;
    // Only the first child of Body is checked, so a Fault anywhere else leaves the reply an
    // Answer.
    if (!reply.body.children.isEmpty() && reply.body.children.first().name == QLatin1String("Fault"))
        readFault(reply, reply.body.children.first());
    return reply;
}

}  // namespace vc
