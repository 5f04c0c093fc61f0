// A picture control: fills itself with a bitmap stretched to its size, or
// with the button-face colour when it has none, and draws its text over it.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class CBitmapPicture : public QWidget {
  public:
    explicit CBitmapPicture(QWidget* parent = nullptr);

    // Loads the picture of that number (see bitmaps.h); 0 when there is
    // none (the old picture stays).
    int SetBitmapId(int id);
    // The same by name (":/..." resources or files); the number becomes -1.
    int SetBitmapName(const QString& name);
    int SetBitmapHandle(const QPixmap& bitmap);
    int ReloadBitmap();

    // Text drawn over the picture, with its alignment.
    void SetText(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);

    bool has_bitmap() const { return !bitmap_.isNull(); }
    const QPixmap& bitmap() const { return bitmap_; }
    // The part of the bitmap that is stretched over the whole control.
    QRect source_rect() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

  private:
    QPixmap bitmap_;
    int id_ = -1;
    QString name_;
    QString text_;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
};
