// The Qt application some of the player's tests need, on the offscreen platform: made by the first
// test that asks, for the rest of the test program.
#pragma once

#include <QApplication>

inline void NeedOffscreenApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int count = 1;
    static char name[] = "tests_host_player";
    static char* words[] = {name, nullptr};
    new QApplication(count, words);
}
