/*
 * Escapes a value into XML one UTF-16 unit at a time: paired surrogates pass whole, a character
 * XML 1.0 forbids ends the run and is returned, and every other unit goes through the switch of
 * references.
 */
#include "XmlEscape.h"

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::optional<char32_t> appendXmlEscaped(QString& out, QStringView value, XmlPlace place)
{
    const bool attribute = place == XmlPlace::Attribute;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = value[i];
        const char32_t c = ch.unicode();
        // Any valid pair encodes U+10000 to U+10FFFF, all allowed, so the pair is copied without
        // decoding it.
        if (ch.isHighSurrogate() && i + 1 < n && value[i + 1].isLowSurrogate()) {
            out += ch;
            out += value[++i];
            continue;
        }
        // A surrogate that reaches here is unpaired; its own unit value is returned.
        if (ch.isSurrogate() || !allowedInXml(c))
            return c;
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += attribute ? u"&quot;" : u"\""; break;
        case u'\r': out += u"&#13;"; break;
        case u'\n': out += attribute ? u"&#10;" : u"\n"; break;
        case u'\t': out += attribute ? u"&#9;" : u"\t"; break;
        default: out += ch;
        }
    }
    return std::nullopt;
}
