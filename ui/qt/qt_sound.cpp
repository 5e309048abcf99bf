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
#include <vector>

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
  using Effect = std::unique_ptr<QSoundEffect, LetGoLater>;
  std::function<bool()> hasDevice;
  QTimer loop;     // the bell once a second, standing in for a loop
  Effect effect;   // the file playing through the sound device
  // Stopped effects whose file the device had not finished loading: kept until it says whether
  // it can play the file, so that a sound stopped at once still teaches which files it cannot.
  std::vector<Effect> settling;
  std::set<QString> unplayable;  // files the device could not play (the toolkit does not say so twice)
  QString currentKey;            // the file of `effect`
  bool looping = false;

  void stop() {
    loop.stop();
    if (effect && effect->status() == QSoundEffect::Loading) {
      effect->stop();
      settling.push_back(std::move(effect));
    }
    effect.reset();
  }
  void settled(QSoundEffect* e) {
    std::erase_if(settling, [e](const Effect& s) { return s.get() == e; });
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
    currentKey = key;
    QObject::connect(e, &QSoundEffect::statusChanged, e, [this, e, key] {
      const QSoundEffect::Status status = e->status();
      const QString file = key;
      if (status == QSoundEffect::Loading || status == QSoundEffect::Null) return;
      if (effect.get() != e) settled(e);  // stopped before the device answered
      if (status != QSoundEffect::Error) return;
      unplayable.insert(file);
      // The sound asked for now is this file (this effect, or one started after it was stopped,
      // of which the toolkit will not say it again): the bell stands in.
      if (effect && currentKey == file) bell();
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
