// Desktop sounds of the Qt host (see qt_sound.h).
#include "ui/qt/qt_sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include "ui/window/sound.h"

namespace ui::qthost {

struct DesktopSounds::Impl {
  QTimer loop;                            // the bell once a second, standing in for a loop
  std::unique_ptr<QSoundEffect> effect;   // the file playing through the sound device
  bool looping = false;

  void stop() {
    loop.stop();
    effect.reset();
  }
  // The bell stands in: once, and again every second when the sound loops.
  void bell() {
    effect.reset();
    QApplication::beep();
    if (looping) loop.start(kLoopBellMs);
  }
  void play(const SoundRecord& r) {
    stop();
    if (r.name.empty()) return;
    looping = (r.type & SND_LOOP) != 0;
    const QString file = QString::fromStdString(r.name);
    if (!(r.type & SND_FILENAME) || QMediaDevices::audioOutputs().isEmpty() || !QFileInfo::exists(file)) {
      bell();
      return;
    }
    effect = std::make_unique<QSoundEffect>();
    QSoundEffect* e = effect.get();
    // A file the device cannot play (not a plain wave file, a device that went away) rings the bell.
    QObject::connect(e, &QSoundEffect::statusChanged, e, [this, e] {
      if (effect.get() == e && e->status() == QSoundEffect::Error) bell();
    });
    e->setSource(QUrl::fromLocalFile(file));
    e->setLoopCount(looping ? QSoundEffect::Infinite : 1);
    e->play();
  }

  static constexpr int kLoopBellMs = 1000;
};

DesktopSounds::DesktopSounds() : d_(std::make_shared<Impl>()) {
  QObject::connect(&d_->loop, &QTimer::timeout, [] { QApplication::beep(); });
  std::weak_ptr<Impl> weak = d_;
  SetSoundPlayer([weak](const SoundRecord& r) {
    // Sounds may be asked for on any thread; they play on the toolkit's thread.
    QMetaObject::invokeMethod(
        qApp,
        [weak, r] {
          const std::shared_ptr<Impl> d = weak.lock();
          if (!d) return;
          if (r.kind != SoundRecord::Kind::PlaySound) {
            QApplication::beep();
            return;
          }
          d->play(r);
        },
        Qt::QueuedConnection);
  });
}

DesktopSounds::~DesktopSounds() {
  SetSoundPlayer(nullptr);
  d_->stop();
}

bool DesktopSounds::playsFile() const { return d_->effect != nullptr; }
bool DesktopSounds::bellLoops() const { return d_->loop.isActive(); }

}  // namespace ui::qthost
