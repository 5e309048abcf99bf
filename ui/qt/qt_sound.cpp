// Desktop sounds of the Qt host (see qt_sound.h).
#include "ui/qt/qt_sound.h"

#include <QApplication>
#include <QTimer>

#include "ui/window/sound.h"

namespace ui::qthost {

struct DesktopSounds::Impl {
  QTimer loop;
};

namespace {
constexpr int kLoopBellMs = 1000;
}  // namespace

DesktopSounds::DesktopSounds() : d_(std::make_shared<Impl>()) {
  QObject::connect(&d_->loop, &QTimer::timeout, [] { QApplication::beep(); });
  std::weak_ptr<Impl> weak = d_;
  SetSoundPlayer([weak](const SoundRecord& r) {
    // Sounds may be asked for on any thread; the bell rings on the toolkit's thread.
    QMetaObject::invokeMethod(
        qApp,
        [weak, r] {
          const std::shared_ptr<Impl> d = weak.lock();
          if (!d) return;
          if (r.kind != SoundRecord::Kind::PlaySound) {
            QApplication::beep();
            return;
          }
          d->loop.stop();
          if (r.name.empty()) return;
          QApplication::beep();
          if (r.type & SND_LOOP) d->loop.start(kLoopBellMs);
        },
        Qt::QueuedConnection);
  });
}

DesktopSounds::~DesktopSounds() { SetSoundPlayer(nullptr); }

}  // namespace ui::qthost
