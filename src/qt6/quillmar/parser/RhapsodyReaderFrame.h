#pragma once

// The loop every element reader of RhapsodyXmlParser runs, for the parser's own sources.
// Kept out of RhapsodyXmlParser.h so that its users need not see QXmlStreamReader.

#include "parser/RhapsodyXmlParser.h"

#include <QXmlStreamReader>

namespace quillmar {

inline bool RhapsodyXmlParser::running(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

// A child's reader reads on, and the reader's view of a name ends with its next token (a longer
// name may move its buffer): each child is handed its tag as an own copy.
template <typename Child>
void RhapsodyXmlParser::readChildren(QXmlStreamReader &xml, Child &&child)
{
    const OwnTag ownTag(xml.name());
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == ownTag)
            break;
        if (!xml.isStartElement())
            continue;
        const OwnTag tag(xml.name());
        if (!child(tag.view()))
            skipElement(xml);
    }
}

template <typename Handler>
void RhapsodyXmlParser::walkSubtree(QXmlStreamReader &xml, Handler &&handler)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const OwnTag tag(xml.name());
            if (!handler(tag.view()))
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

template <typename Child>
void RhapsodyXmlParser::readElement(QXmlStreamReader &xml, const ElementFields &fields,
                                    Child &&child)
{
    readChildren(xml, [&](QStringView tag) {
        return readElementField(xml, tag, fields) || child(tag);
    });
}

} // namespace quillmar
