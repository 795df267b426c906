// The one way the program shares work out between threads: a stream of
// items that the calling thread produces and takes in order, while the work
// on each item in between may run on any thread. Behind an interface, like
// Os and Clock, so that tests run the same code on one thread.
//
// A run moves its items through `slots` item slots whose memory the caller
// owns, indexed 0..slots-1:
//   bool produce(std::size_t slot)  on the calling thread: fills the slot
//                                   with the next item; false when there is
//                                   none. May throw.
//   void work(std::size_t slot)     on any thread, the caller's included;
//                                   noexcept; no console work, and no file
//                                   work but reads at an offset.
//   bool take(std::size_t slot)     on the calling thread, strictly in the
//                                   order produced, once that item's work
//                                   is done; false stops the run. May throw.
// A slot is produced into again only after its item was taken, so at most
// `slots` items are in flight. When take returns false nothing more is
// produced; the items in flight are worked on but not taken.
//
// A run ends as the same calls made item by item would end it: if produce
// throws, the items produced before are still worked on and taken in order,
// then its exception propagates; if one of those takes throws or stops
// first, that decides instead. Whatever ends a run, no work on its items is
// under way when run returns or throws. Exceptions of any type pass through.
//
// produce runs ahead of take by up to `slots` items: its effects may come
// before the takes of earlier items. Where a produce may wait long (for a
// pipe's next data), the run can say so with
//   bool produceMayWait()           on the calling thread, before each
//                                   produce: when true, every item in
//                                   flight is taken first, so that nothing
//                                   read waits behind the produce.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>

namespace qvsum {

class ParallelMap {
 public:
  virtual ~ParallelMap() = default;

  // The threads that work on a run in all, the caller's included (>= 1).
  virtual std::size_t threads() const = 0;

  // One run at a time; `slots` >= 1.
  template <class Produce, class Work, class Take, class ProduceMayWait>
  void run(std::size_t slots, Produce&& produce, Work&& work, Take&& take, ProduceMayWait&& produceMayWait) {
    static_assert(noexcept(work(std::size_t{0})), "work on an item must be noexcept");
    if (slots == 0) throw std::invalid_argument("a parallel map needs at least one slot");
    auto mayWait = [&](std::size_t) { return produceMayWait(); };
    runJob(slots, Job{SlotCall<bool>(produce), SlotCall<void, true>(work), SlotCall<bool>(take),
                      SlotCall<bool>(mayWait)});
  }
  template <class Produce, class Work, class Take>
  void run(std::size_t slots, Produce&& produce, Work&& work, Take&& take) {
    run(slots, produce, work, take, [] { return false; });
  }

 protected:
  // A call of one of the run's callables on a slot, through a plain pointer.
  template <class Result, bool kNoexcept = false>
  class SlotCall {
   public:
    template <class Callable>
    explicit SlotCall(Callable& callable)
        : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* callable, std::size_t slot) noexcept(kNoexcept) -> Result {
            return static_cast<Result>((*static_cast<Callable*>(callable))(slot));
          }) {}
    Result operator()(std::size_t slot) const noexcept(kNoexcept) { return call_(callable_, slot); }

   private:
    void* callable_;
    Result (*call_)(void*, std::size_t) noexcept(kNoexcept);
  };

  struct Job {
    SlotCall<bool> produce;
    SlotCall<void, true> work;
    SlotCall<bool> take;
    SlotCall<bool> produceMayWait;  // its slot is not looked at
  };

  virtual void runJob(std::size_t slots, const Job& job) = 0;
};

// One thread: each item produced, worked on and taken before the next. The
// slots are used in turn all the same, as the threaded map uses them.
class SerialMap final : public ParallelMap {
 public:
  std::size_t threads() const override { return 1; }

 private:
  void runJob(std::size_t slots, const Job& job) override;
};

}  // namespace qvsum
