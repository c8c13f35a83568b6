#pragma once
// Qt's own texts in Chinese: the buttons of the message boxes and the file, colour, font and print
// dialogs, from the translations installed with Qt (Debian's qt6-translations-l10n). Without
// them Qt's texts stay English; false then.
class QCoreApplication;

bool InstallQtChinese(QCoreApplication& app);
