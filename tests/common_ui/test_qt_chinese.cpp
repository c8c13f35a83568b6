// Qt's own dialogs speak Chinese once the translations are installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "common/ui/qt_chinese.h"
#include "common_ui/ui_app.h"

namespace {

// Installs the translations into the shared application before building any widget, since Qt looks
// up button texts and dialog titles as it creates them; a failed install ends the test there.
TEST(QtChinese, TheStandardButtonsAndDialogsSpeakChinese) {
    QApplication& app = UiApp();
    ASSERT_TRUE(InstallQtChinese(app));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), Q("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), Q("确定"));
    QColorDialog colours;
    // The title checked is then that of Qt's own widget dialog, not a platform one.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_EQ(colours.windowTitle(), Q("选择颜色"));
}

}  // namespace
