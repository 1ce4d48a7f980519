/*
 * Gives devices empty defaults for part brackets, and stateless helpers for ink bounds and caption
 * text.
 */
#include "draw/DrawDevice.h"

void DrawDevice::BeginPart(const TextPart &)
{
}

void DrawDevice::EndPart()
{
}

QRectF InkReach(QPointF topLeft, double width, int cellHeight)
{
    // A 100 by 20 cell becomes 140 by 60.
    return QRectF(topLeft, QSizeF(width, cellHeight)).adjusted(-cellHeight, -cellHeight, cellHeight, cellHeight);
}

QString MeasuredText(const QString &text)
{
    QString measured;
    measured.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // Pairs are consumed left to right: "&&&x" gives "&x", and a lone trailing '&' is
            // dropped.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                measured += u'&';
                ++i;
            }
            continue;
        }
        measured += text[i];
    }
    return measured;
}
