#pragma once

#include <QFuture>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "service/scanned_file.h"

namespace service {

class MediaMetadata;

// Reads a scan's files on a few threads while the scan walks on (one stat each, then
// the tags of a music file or the sheet of a cue file), and hands the files back in
// the order they were queued, so that rows still go into the library in walk order.
// Once the stop flag is set no further file is read.
class TagReadQueue {
 public:
  TagReadQueue(const MediaMetadata* metadata, const std::atomic<bool>* stopping);
  // Waits for the reads in flight; those that have not started skip their file.
  ~TagReadQueue();
  TagReadQueue(const TagReadQueue&) = delete;
  TagReadQueue& operator=(const TagReadQueue&) = delete;

  // The reading threads: one per core, at most 4 (more only contend for the disk).
  static int threadCount();
  // Reads the file at file->path on the calling thread.
  static void read(const MediaMetadata* metadata, ScannedFile* file);

  void push(const QString& path);
  // As many files are queued as the threads can work on without the walk waiting.
  bool full() const;
  bool isEmpty() const { return queued_ == 0; }
  // The oldest file, once its read is done.
  ScannedFile takeFirst();

 private:
  // Files go to the threads a few at a time: one hand-over per file would cost the
  // walking thread about as much as storing the file.
  struct Chunk {
    std::vector<ScannedFile> files;
    QFuture<void> read;
    bool started = false;
  };

  void start(const std::shared_ptr<Chunk>& chunk);

  const MediaMetadata* metadata_;
  const std::atomic<bool>* stopping_;
  QThreadPool pool_;
  std::deque<std::shared_ptr<Chunk>> chunks_;
  // Files already taken from the first chunk, and files queued but not taken.
  size_t taken_ = 0;
  int queued_ = 0;
};

}  // namespace service
