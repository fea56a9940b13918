#pragma once
// The recorder's worker process: its folder, its files and the entry that runs the recorder.
#include <QString>
#include <functional>

#include "fights/fight_eye.h"

namespace dorzan {

class WorkerPipe;
struct WorkerStart;

// The data folder's "전투기록", with its "확인" made when missing.
QString fight_folder();

// Lines, events and pictures into the fight folder; notes onto the pipe (when there is one).
class FightFiles : public FightSink {
  public:
    FightFiles(QString folder, WorkerPipe* pipe);
    void log(const QString& line) override;
    void event(const QByteArray& line) override;
    bool picture(const QString& name, const cv::Mat& rgb, QString* why) override;
    void note(const QJsonObject& note) override;

  private:
    QString folder_;
    WorkerPipe* pipe_;
};

// Runs the body; anything it throws ends in the one "인식이 멈췄습니다" line, with a readable kind.
void fight_guarded(FightSink& files, const std::function<void()>& body);
// Makes the recorder and runs it; anything that escapes it ends in one log line and a quiet end.
int fight_worker(const QString& folder, WorkerPipe* pipe);
// The worker table's body: the first frame's `folder` is the fight folder.
int fight_worker_main(WorkerStart& w);

}  // namespace dorzan
