#pragma once
// The QApplication of the widget tests (offscreen), made on first use; and test helpers.
#include <QString>
#include <string>

class QApplication;

QApplication& UiApp();

// A UTF-8 literal as the GBK text the list holds, and back.
std::string Gbk(const char* utf8);
QString Q(const char* utf8);
