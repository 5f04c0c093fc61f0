// Reading the end of a long item of a list window as a user would: the list
// scrolled to its end, and the line of the item's wrapped text that holds its
// last word inside the list's viewport.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <string>

// Scrolls the list to its end (the scroll bar dragged down) and lays the
// item's text out as the list's item delegate does: in the item's font,
// wrapped at words to the item's width less the style's text margins,
// centred in the item's height. "" when the last line of that layout ends
// with the word and lies, whole, inside the viewport; else what is wrong.
inline std::string last_word_in_view(QAbstractItemView* list, const QModelIndex& index,
                                     const QString& word) {
    list->scrollToBottom();
    QApplication::processEvents();
    const QRect view = list->viewport()->rect();
    const QRect item = list->visualRect(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant font_role = index.data(Qt::FontRole);
    const QFont font = font_role.isValid() ? font_role.value<QFont>() : list->font();
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const qreal width = item.width() - 2 * margin;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (layout.lineCount() == 0) return "the item has no text";
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const QString last_text = text.mid(last.textStart(), last.textLength()).trimmed();
    if (!last_text.endsWith(word))
        return "its last line reads '" + last_text.toStdString() + "'";
    // The delegate draws no text outside its item: a taller text is cut.
    if (height > item.height())
        return "the item is " + std::to_string(item.height()) + " pixels high, its text " +
               std::to_string(int(height));
    const qreal top = item.top() + (item.height() - height) / 2 + last.y();
    const QRectF shown(item.left() + margin, top, last.naturalTextWidth(), last.height());
    if (shown.top() < view.top() || shown.bottom() > view.bottom() + 1 ||
        shown.left() < view.left() || shown.right() > view.right() + 1)
        return "its last line lies at " + std::to_string(int(shown.left())) + "," +
               std::to_string(int(shown.top())) + " " + std::to_string(int(shown.width())) +
               "x" + std::to_string(int(shown.height())) + ", outside the viewport " +
               std::to_string(view.width()) + "x" + std::to_string(view.height()) +
               " (item " + std::to_string(item.top()) + "+" + std::to_string(item.height()) +
               ", text height " + std::to_string(int(height)) + ")";
    return "";
}
