#pragma once
// The editor's title, shown in the status bar (code page 866) and the window's title bar.

#include "platform/draw/cp866.h"

inline constexpr char kTitleUtf8[] = "Редактор условных графических обозначений";
inline constexpr auto kTitle = cp866::encode(kTitleUtf8);
