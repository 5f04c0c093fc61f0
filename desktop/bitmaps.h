// The client's pictures, drawn in code by resource number: the logo (135),
// the new-page picture (236), the button and menu pictures (111, 113, 132,
// 133, 134, 143, 144, 145, 224, 226, 227, 237) and the program icon (14).
#pragma once

class QPixmap;
class QIcon;

// A null pixmap for a number that names no picture.
QPixmap desktop_bitmap(int id);
QIcon desktop_icon();
