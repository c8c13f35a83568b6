// The scrolling hint line.
#include <gtest/gtest.h>

#include "common/ui/move_label.h"
#include "common_ui/ui_app.h"

namespace {

TEST(MoveLabel, ScrollsOneCharacterPerTickFromTheDefaultHint) {
    UiApp();
    TMoveLabel label;
    EXPECT_FALSE(label.moving());
    label.StartMove();
    EXPECT_TRUE(label.moving());
    label.StopMove();

    const QString hint = TMoveLabel::DefaultHint();
    label.Tick();  // empty: the default hint, its leading F moved to the end
    EXPECT_EQ(label.text(), hint.mid(1) + hint.left(1));
    label.Tick();
    label.Tick();  // "帮" goes to the end whole
    EXPECT_EQ(label.text(), hint.mid(3) + hint.left(3));
    EXPECT_TRUE(label.text().endsWith(QString::fromUtf8("F1帮")));

    label.setText(QStringLiteral("ab"));
    label.Tick();
    EXPECT_EQ(label.text(), QStringLiteral("ba"));
}

}  // namespace
