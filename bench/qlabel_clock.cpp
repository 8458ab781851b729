// A plain Qt clock to measure the real one against: the same figures in the same font, size
// and places over the same background picture, written the straightforward way. The picture
// is a QLabel with scaled contents filling the window, the figures are QLabels, and the
// hundredths label gets QLabel::setText every 10 ms, the minutes and seconds every second.
// It counts from the moment it starts and never stops; bench/run.sh watches its CPU share.
//
//   bench_qlabel_clock [PICTURE]     (the clock's own background picture when none is given)
//
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>

namespace {

// The window and the controls in twips, as the real clock is designed.
constexpr QSize kClient(11475, 7650);
constexpr QRect kPicture(-1920, -2160, 15360, 10905);
constexpr QRect kTitle(0, 840, 9255, 1455);
constexpr std::array<QRect, 3> kFigures{QRect(2100, 2400, 2475, 1620), QRect(4800, 2400, 2415, 1620),
                                        QRect(7560, 2400, 2235, 1620)};
constexpr int kTwipsPerPixel = 15;

class PlainClock : public QWidget {
public:
    explicit PlainClock(const QPixmap& picture)
    {
        setWindowTitle(QStringLiteral("plain QLabel clock"));
        background_ = new QLabel(this);
        background_->setPixmap(picture);
        background_->setScaledContents(true);
        title_ = new QLabel(QStringLiteral("倒计时标题"), this);
        QFont titleFont(QStringLiteral("AR PL KaitiM GB"));
        titleFont.setPointSize(24);
        titleFont.setBold(true);
        title_->setFont(titleFont);
        title_->setStyleSheet(QStringLiteral("color: red"));
        QFont figureFont(QStringLiteral("Liberation Sans"));
        figureFont.setPointSize(100);
        figureFont.setBold(true);
        for (QLabel*& figure : figures_) {
            figure = new QLabel(this);
            figure->setFont(figureFont);
            figure->setStyleSheet(QStringLiteral("color: red"));
            figure->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        figures_[0]->setText(QStringLiteral("9:"));
        figures_[1]->setText(QStringLiteral("59:"));
        figures_[2]->setText(QStringLiteral("99"));

        auto* seconds = new QTimer(this);
        seconds->setTimerType(Qt::PreciseTimer);
        connect(seconds, &QTimer::timeout, this, [this] {
            if (seconds_ == 0) {
                seconds_ = 59;
                minutes_ = minutes_ == 0 ? 9 : minutes_ - 1;
            } else
                --seconds_;
            figures_[0]->setText(QString::number(minutes_) + u':');
            figures_[1]->setText(QString::number(seconds_) + u':');
        });
        seconds->start(1000);
        auto* hundredths = new QTimer(this);
        hundredths->setTimerType(Qt::PreciseTimer);
        connect(hundredths, &QTimer::timeout, this, [this] {
            hundredths_ = hundredths_ == 0 ? 99 : hundredths_ - 1;
            figures_[2]->setText(QString::number(hundredths_));
        });
        hundredths->start(10);
        resize(kClient / kTwipsPerPixel);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const qreal sx = qreal(event->size().width()) / kClient.width();
        const qreal sy = qreal(event->size().height()) / kClient.height();
        const auto place = [sx, sy](QWidget* widget, const QRect& r) {
            widget->setGeometry(QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy).toRect());
        };
        place(background_, kPicture);
        place(title_, kTitle);
        for (size_t i = 0; i < figures_.size(); ++i)
            place(figures_[i], kFigures[i]);
    }

private:
    QLabel* background_ = nullptr;
    QLabel* title_ = nullptr;
    std::array<QLabel*, 3> figures_{};
    int minutes_ = 9;
    int seconds_ = 59;
    int hundredths_ = 99;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TIKORA_BENCH_PICTURE);
    const QPixmap picture(path);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read the picture %s\n", qPrintable(path));
        return 2;
    }
    PlainClock clock(picture);
    clock.show();
    return app.exec();
}
