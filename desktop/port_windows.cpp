// The serial-port error and warning windows (see port_windows.h): the report
// texts, then each window with its post, show and window procedure.
#include "desktop/port_windows.h"

#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>
#include <cstdio>
#include <cstring>

// The dialog of both windows. Neither Enter, Escape nor the title bar's close
// button closes it; only the OK button hides it.
class PortDialog : public QDialog {
  public:
    PortDialog(const QString& title, QRgb background, const char* field_tip, const char* ok_tip)
        : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint) {
        setWindowTitle(title);
        resize(420, 240);
        field = new QTextEdit(this);
        field->setReadOnly(true);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QFont big(QStringLiteral("Arial"), 20, QFont::Bold, true);
        field->setFont(big);
        QPalette p = field->palette();
        p.setColor(QPalette::Base, QColor(background));
        p.setColor(QPalette::Text, QColor(0, 0, 0));
        field->setPalette(p);
        field->setMinimumWidth(30);
        if (field_tip) field->setToolTip(QString::fromUtf8(field_tip));
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setFont(QFont(QStringLiteral("Arial"), 10));
        ok->setAutoDefault(false);
        ok->setDefault(false);
        if (ok_tip) ok->setToolTip(QString::fromUtf8(ok_tip));
        ok_size = ok->sizeHint();
        connect(ok, &QPushButton::clicked, this, [this] { hide(); });
        layout_children();
    }
    void reject() override {}  // Escape
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        layout_children();
    }
    // Field: 56 from the top, 28 from the sides, 28 above OK; OK: 28 from the
    // sides and the bottom, never smaller than at start.
    void layout_children() {
        const int w = width(), h = height();
        const int ok_w = std::max(ok_size.width(), w - 56);
        const int ok_h = ok_size.height();
        const int ok_y = h - 28 - ok_h;
        ok->setGeometry(28, ok_y, ok_w, ok_h);
        field->setGeometry(28, 56, std::max(30, w - 56), std::max(0, ok_y - 28 - 56));
    }
    void show_text(const std::string& text) {
        field->setPlainText(QString::fromLocal8Bit(text.c_str()));
        showNormal();
    }
    QTextEdit* field;
    QPushButton* ok;
    QSize ok_size;
};

std::string port_error_text(int port_index, int error_code) {
    char text[700];
    if (error_code == 0) {
        std::snprintf(text, sizeof text, "COM%d : Only COM1 and COM2 are currently supported.",
                      port_index + 1);
        return text;
    }
    char message[513];
    std::snprintf(message, sizeof message, "%s", std::strerror(error_code));
    for (char* p = message; *p; ++p)
        if (*p == '\r' || *p == '\n' || *p == '\t') *p = ' ';
    std::snprintf(text, sizeof text, "Quorvane Error - COM%d : %s", port_index + 1, message);
    return text;
}

std::string port_warning_text(int port_index, int warning_index) {
    static const char* const kWarnings[2] = {"Communications port write notification timeout.",
                                             "Last byte transmitted indication not received."};
    if (warning_index < 0 || warning_index > 1) return {};
    char text[400];
    std::snprintf(text, sizeof text, "COM%d : %s", port_index + 1, kWarnings[warning_index]);
    return text;
}

CPortErrDlg::CPortErrDlg(CWindowThread* thread)
    : ThreadWindow(thread),
      dialog_(new PortDialog(QStringLiteral("Serial Port Error - Quorvane, Inc."), qRgb(255, 0, 0),
                             "Serial Port Error Message", "Acknowledge Serial Port Error")) {
    dialog_->field->clear();
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CPortErrDlg::~CPortErrDlg() = default;

QWidget* CPortErrDlg::widget() const {
    return dialog_.get();
}

void CPortErrDlg::PostPortError(int port_index, int error_code) {
    post(desktop::kWmUser + 1, uintptr_t(port_index), error_code);
}

void CPortErrDlg::OnPortError(int port_index, int error_code) {
    dialog_->show_text(port_error_text(port_index, error_code));
}

std::string CPortErrDlg::message_text() const {
    return dialog_->field->toPlainText().toStdString();
}

bool CPortErrDlg::shown() const {
    return dialog_->isVisible();
}

intptr_t CPortErrDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    if (message == desktop::kWmUser + 1) {
        OnPortError(int(wparam), int(lparam));
        return 1;
    }
    if (message == desktop::kWmClose) destroy_window();
    return 0;
}

// 0x0005FFFC as COLORREF: red 0xFC, green 0xFF, blue 0x05.
CPortWarnDlg::CPortWarnDlg(CWindowThread* thread)
    : ThreadWindow(thread),
      dialog_(new PortDialog(QStringLiteral("Serial Port Warning - Quorvane, Inc."),
                             qRgb(0xFC, 0xFF, 0x05), nullptr, nullptr)) {
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CPortWarnDlg::~CPortWarnDlg() = default;

QWidget* CPortWarnDlg::widget() const {
    return dialog_.get();
}

void CPortWarnDlg::PostPortWarning(int port_index, int warning_index) {
    post(desktop::kWmUser + 1, uintptr_t(port_index), warning_index);
}

void CPortWarnDlg::OnPortWarning(int port_index, int warning_index) {
    std::string text = port_warning_text(port_index, warning_index);
    if (!text.empty()) dialog_->show_text(text);
}

std::string CPortWarnDlg::message_text() const {
    return dialog_->field->toPlainText().toStdString();
}

bool CPortWarnDlg::shown() const {
    return dialog_->isVisible();
}

intptr_t CPortWarnDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    if (message == desktop::kWmUser + 1) {
        OnPortWarning(int(wparam), int(lparam));
        return 1;
    }
    if (message == desktop::kWmClose) destroy_window();
    return 0;
}
