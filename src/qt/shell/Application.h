#pragma once

class QApplication;

namespace tikora {

// What the program asks of Qt's platform plugins; before the application exists, which is when
// they read it.
void setUpPlatform();

// What the program sets up before its first window: identity, icon, Chinese locale and Qt's
// own texts in Chinese, font substitutes.
void setUpApplication(QApplication& app);

} // namespace tikora
