#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace tikora::testing {

// Runs `action` on the next modal window of type T to open. The code under test opens such
// windows with exec(), which returns only when they close, so the test watches for them from
// a timer running inside that nested event loop.
template <typename T> void onNextModal(std::function<void(T*)> action)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(window);
        }
    });
    poll->start(10);
}

} // namespace tikora::testing
