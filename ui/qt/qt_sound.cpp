// Desktop sounds of the Qt host (see qt_sound.h).
#include "ui/qt/qt_sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDateTime>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <set>

#include "ui/window/sound.h"

namespace ui::qthost {
namespace {

// A sound effect is let go of later: it may be the one whose signal is running.
struct LetGoLater {
  void operator()(QSoundEffect* e) const {
    QObject::disconnect(e, nullptr, nullptr, nullptr);
    e->stop();
    e->deleteLater();
  }
};

// A file as it stands now (name, size and time), so that a file that was replaced is tried anew.
QString FileKey(const QString& file) {
  const QFileInfo info(file);
  return info.absoluteFilePath() + '|' + QString::number(info.size()) + '|' +
         info.lastModified().toString(Qt::ISODateWithMs);
}

}  // namespace

struct DesktopSounds::Impl {
  std::function<bool()> hasDevice;
  QTimer loop;                                        // the bell once a second, standing in for a loop
  std::unique_ptr<QSoundEffect, LetGoLater> effect;   // the file playing through the sound device
  std::set<QString> unplayable;  // files the device could not play (the toolkit does not say so twice)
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
    if (!(r.type & SND_FILENAME) || !hasDevice() || !QFileInfo::exists(file) || unplayable.count(FileKey(file))) {
      bell();
      return;
    }
    effect.reset(new QSoundEffect);
    QSoundEffect* e = effect.get();
    // A file the device cannot play (not a plain wave file, a device that went away) rings the bell.
    const QString key = FileKey(file);
    QObject::connect(e, &QSoundEffect::statusChanged, e, [this, e, key] {
      if (effect.get() != e || e->status() != QSoundEffect::Error) return;
      unplayable.insert(key);
      bell();
    });
    e->setSource(QUrl::fromLocalFile(file));
    if (effect.get() != e) return;  // refused at once
    e->setLoopCount(looping ? QSoundEffect::Infinite : 1);
    e->play();
  }

  static constexpr int kLoopBellMs = 1000;
};

DesktopSounds::DesktopSounds(std::function<bool()> hasDevice) : d_(std::make_shared<Impl>()) {
  d_->hasDevice = hasDevice ? std::move(hasDevice) : [] { return !QMediaDevices::audioOutputs().isEmpty(); };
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
