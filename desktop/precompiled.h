// The Qt headers most windows of the client read, compiled once for the
// desktop library and once for its tests (see CMakeLists.txt here and in
// tests/): Qt's headers dominated the build of each window's file. A source
// file still includes what it uses.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>
