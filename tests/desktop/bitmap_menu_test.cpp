// The bitmap popup menu: placement on the desktop, key letters, pressing an
// item and the messages its owner gets.
#include <QTimer>

#include "desktop/bitmap_menu.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

class Recorder : public desktop::MessageWindow {
  public:
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t) override {
        got.push_back({message, wparam});
        return message == kWmMenuChar ? menu_char_answer : 0;
    }
    std::vector<std::pair<unsigned, uintptr_t>> got;
    intptr_t menu_char_answer = 0;
    std::vector<unsigned> messages() const {
        std::vector<unsigned> v;
        for (auto& g : got) v.push_back(g.first);
        return v;
    }
};

TEST(BmpMenuPlace, BesideTheParentButtonAndInsideTheDesktop) {
    const QRect desk(0, 0, 1000, 800);
    const QSize size(200, 100);
    // A submenu near the right edge opens to the left of its parent's button.
    const QRect near_right(850, 300, 120, 20);
    EXPECT_EQ(CBmpMenu::Place(size, desk, QPoint(), &near_right), QPoint(650, 300));
    const QRect roomy(100, 300, 120, 20);
    EXPECT_EQ(CBmpMenu::Place(size, desk, QPoint(), &roomy), QPoint(220, 300));
    const QRect low_right(850, 760, 120, 20);
    EXPECT_EQ(CBmpMenu::Place(size, desk, QPoint(), &low_right), QPoint(650, 680));
    // Without one: at the point, flipped where it would leave the desktop.
    EXPECT_EQ(CBmpMenu::Place(size, desk, QPoint(10, 10), nullptr), QPoint(10, 10));
    EXPECT_EQ(CBmpMenu::Place(size, desk, QPoint(900, 750), nullptr), QPoint(700, 650));
}

TEST(BmpMenuKeys, RepeatedLettersCycleAndAUniqueLetterPresses) {
    qt_app();
    Recorder owner;
    CBmpMenu m;
    m.AppendItem(1, QStringLiteral("&Bold"));
    m.AppendSeparator();
    m.AppendItem(2, QStringLiteral("&blue"));
    m.AppendItem(3, QStringLiteral("&Black"));
    m.AppendItem(4, QStringLiteral("&Red"));
    m.AppendItem(5, QStringLiteral("Salt && &Pepper"));
    m.set_owner(owner.ref());
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m.HandleKey(0, QLatin1Char('B')));
        seen.push_back(m.highlighted());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 0}));
    // "&&" is a plain ampersand, not a key letter.
    int matches = -1;
    EXPECT_EQ(CBmpMenu::FindMnemonic(m.items(), -1, QLatin1Char('p'), &matches), 5);
    EXPECT_EQ(matches, 1);
    EXPECT_FALSE(m.HandleKey(0, QLatin1Char('r')));
    EXPECT_EQ(m.chosen(), 4u);
    desktop::pump_messages();
    ASSERT_FALSE(owner.got.empty());
    EXPECT_EQ(owner.got.back(), (std::pair<unsigned, uintptr_t>{desktop::kWmCommand, 4}));
}

TEST(BmpMenuKeys, UnknownLetterAsksTheOwner) {
    qt_app();
    Recorder owner;
    CBmpMenu m;
    m.AppendItem(7, QStringLiteral("&Open"));
    m.set_owner(owner.ref());
    owner.menu_char_answer = (2 << 16) | 42;  // "execute item 42"
    EXPECT_FALSE(m.HandleKey(0, QLatin1Char('z')));
    EXPECT_EQ(m.chosen(), 42u);
    desktop::pump_messages();
    EXPECT_EQ(owner.got.back(), (std::pair<unsigned, uintptr_t>{desktop::kWmCommand, 42}));
}

TEST(BmpMenuItems, DisabledItemsCannotBeChosenAndBadStripsAreIgnored) {
    qt_app();
    Recorder owner;
    CBmpMenu m(16, 16, 20, true, QPixmap(), true);
    EXPECT_FALSE(m.has_strip_bitmap());
    CBmpMenu with(16, 16, 20, true, QPixmap(20, 20), true);
    EXPECT_TRUE(with.has_strip_bitmap());
    m.AppendItem(1, QStringLiteral("&One"));
    m.AppendItem(2, QStringLiteral("&Two"));
    m.EnableItem(1, false);
    m.set_owner(owner.ref());
    EXPECT_TRUE(m.Press(0));  // greyed: stays open, nothing sent
    EXPECT_EQ(m.chosen(), 0u);
    EXPECT_FALSE(m.Press(1));
    EXPECT_EQ(m.chosen(), 2u);
}

TEST(BmpMenuShow, ShownMenuRunsUntilAnItemIsChosen) {
    qt_app();
    Recorder owner;
    CBmpMenu m(16, 16, 22);
    m.SetTitle(QStringLiteral("Options"));
    m.AppendItem(11, QStringLiteral("&First"), 132);
    m.AppendItem(12, QStringLiteral("&Second"), 133);
    EXPECT_EQ(m.Show(0, QPoint(10, 10), desktop::WindowRef()), 0);  // no owner
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(m.showing());
        EXPECT_EQ(m.highlighted(), 0);  // the first item highlighted
        m.HandleKey(Qt::Key_Down, QChar());
        m.HandleKey(Qt::Key_Return, QChar());
    });
    EXPECT_EQ(m.Show(CBmpMenu::kSelectFirst, QPoint(10, 10), owner.ref()), 1);
    EXPECT_FALSE(m.showing());
    EXPECT_EQ(m.chosen(), 12u);
    desktop::pump_messages();
    EXPECT_EQ(owner.messages(),
              (std::vector<unsigned>{kWmInitMenu, kWmMenuSelect, kWmEnterMenuLoop, kWmMenuSelect,
                                     kWmExitMenuLoop, desktop::kWmCommand}));
    // Escape closes without a choice.
    QTimer::singleShot(0, [&] { m.HandleKey(Qt::Key_Escape, QChar()); });
    EXPECT_EQ(m.Show(0, QPoint(10, 10), owner.ref()), 1);
    EXPECT_EQ(m.chosen(), 0u);
}

}  // namespace
