// A few threads that share out the parts of one job with the thread that
// asks for it, for work on memory alone (no file, no console, nothing that
// throws). The caller may take each part's result as soon as that part is
// done, in order, while later parts are still being worked on. Between
// jobs that come quickly one after another the helpers wait awake for a
// moment, as waking a sleeping thread can take longer than a part. The
// helpers take no signal: a signal's handler always runs on the thread
// that drives the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qvsum {

class WorkerCrew {
 public:
  // The number of threads worth having work on one job, the caller's own
  // included: the processors this process may run on, up to `most`. More
  // would only wait awake for processors the others hold.
  static std::size_t usefulSize(std::size_t most);

  // `size` threads in all work on a job: the caller and size - 1 helpers;
  // a job has at most `mostParts` parts. May throw std::bad_alloc.
  WorkerCrew(std::size_t size, std::size_t mostParts);
  ~WorkerCrew();
  WorkerCrew(const WorkerCrew&) = delete;
  WorkerCrew& operator=(const WorkerCrew&) = delete;

  std::size_t size() const { return helpers_.size() + 1; }

  // Starts a job: part(i) for every i in [0, parts), taken in order by the
  // helpers and by the caller's waits; parts are at most the crew's
  // mostParts. `part` must not throw and must live until finish(). One job
  // at a time.
  template <class Part>
  void start(std::size_t parts, Part& part) {
    startParts(parts, &part, [](void* context, std::size_t index) { (*static_cast<Part*>(context))(index); });
  }
  // Returns once part `index` is done, doing parts itself meanwhile.
  void waitFor(std::size_t index);
  // Returns once every part is done. Never throws.
  void finish() noexcept;

  // Calls finish() on the way out of a scope, however it is left: the crew
  // lets go of what the parts work on first.
  struct Finish {
    WorkerCrew* crew;  // none: nothing to wait for
    ~Finish() {
      if (crew != nullptr) crew->finish();
    }
  };

 private:
  using PartCall = void (*)(void* context, std::size_t index);
  void startParts(std::size_t parts, void* context, PartCall call);
  void helperLoop();
  void stopHelpers() noexcept;
  // Does the next part not yet taken, if any; false when none is left.
  bool takePart();

  std::mutex mutex_;
  std::condition_variable jobCame_;
  void* context_ = nullptr;
  PartCall call_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t nextPart_ = 0;
  std::atomic<std::uint64_t> job_{0};  // raised for each job; the helpers watch it
  // done_[i] == job_ once part i of the job is done.
  std::unique_ptr<std::atomic<std::uint64_t>[]> done_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace qvsum
