// The picture control (see bitmap_picture.h): one paint routine and its
// bitmap and text setters.
#include "desktop/bitmap_picture.h"

#include <QEvent>
#include <QPainter>

#include "desktop/bitmaps.h"

CBitmapPicture::CBitmapPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CBitmapPicture::SetBitmapId(int id) {
    const QPixmap p = desktop_bitmap(id);
    if (p.isNull()) return 0;
    id_ = id;
    name_.clear();
    return SetBitmapHandle(p);
}

int CBitmapPicture::SetBitmapName(const QString& name) {
    QPixmap p(name);
    if (p.isNull()) return 0;
    id_ = -1;
    name_ = name;
    return SetBitmapHandle(p);
}

int CBitmapPicture::SetBitmapHandle(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    update();
    return bitmap_.isNull() ? 0 : 1;
}

int CBitmapPicture::ReloadBitmap() {
    if (id_ > 0) return SetBitmapId(id_);
    if (!name_.isEmpty()) return SetBitmapName(name_);
    return 0;
}

void CBitmapPicture::SetText(const QString& text, Qt::Alignment align) {
    text_ = text;
    align_ = align;
    update();
}

QRect CBitmapPicture::source_rect() const {
    // As the control has always drawn it: one pixel short of each edge.
    return QRect(0, 0, bitmap_.width() - 1, bitmap_.height() - 1);
}

void CBitmapPicture::paintEvent(QPaintEvent*) {
    QPainter g(this);
    if (bitmap_.isNull()) {
        g.fillRect(rect(), palette().color(QPalette::Button));
    } else {
        // Transparent parts of a drawn picture show the button face.
        if (bitmap_.hasAlphaChannel()) g.fillRect(rect(), palette().color(QPalette::Button));
        g.drawPixmap(rect(), bitmap_, source_rect());
    }
    if (!text_.isEmpty()) {
        g.setPen(palette().color(QPalette::WindowText));
        g.drawText(rect(), int(align_) | Qt::TextSingleLine | Qt::TextDontClip, text_);
    }
}

void CBitmapPicture::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) ReloadBitmap();
}
