#include "service/tag_read_queue.h"

#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "base/file_util.h"
#include "service/media_metadata.h"

namespace service {

namespace {

// Readable as access() would say, mostly from the mode bits the stat gave: only when
// they deny reading (an access list may still grant it) is the kernel asked.
bool isReadable(const QByteArray& path, const struct stat& st) {
  static const uid_t euid = ::geteuid();
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> list(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    list.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(list.size()), list.data()), 0)));
    list.push_back(::getegid());
    return list;
  }();
  if (euid == 0) {
    return true;
  }
  mode_t bit = S_IROTH;
  if (st.st_uid == euid) {
    bit = S_IRUSR;
  } else if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) {
    bit = S_IRGRP;
  }
  return (st.st_mode & bit) || ::access(path.constData(), R_OK) == 0;
}

constexpr int kMaxThreads = 4;
constexpr size_t kChunkSize = 8;
// Files queued per reading thread: enough that no thread waits for the walk.
constexpr int kQueuedPerThread = 32;

}  // namespace

TagReadQueue::TagReadQueue(const MediaMetadata* metadata, const std::atomic<bool>* stopping)
    : metadata_(metadata), stopping_(stopping) {
  pool_.setMaxThreadCount(threadCount());
}

TagReadQueue::~TagReadQueue() {
  for (const std::shared_ptr<Chunk>& chunk : chunks_) {
    chunk->read.waitForFinished();
  }
}

int TagReadQueue::threadCount() {
  return qBound(1, QThread::idealThreadCount(), kMaxThreads);
}

void TagReadQueue::read(const MediaMetadata* metadata, ScannedFile* file) {
  struct stat st;
  const QByteArray native = QFile::encodeName(file->path);
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !isReadable(native, st)) {
    return;
  }
  file->readable = true;
  file->size = st.st_size;
  // As QDateTime::toTime_t gave it (without its time-zone work): seconds since 1970,
  // all ones outside 32 bits.
  file->mtime = st.st_mtim.tv_sec < 0 || st.st_mtim.tv_sec > std::numeric_limits<uint>::max()
                    ? std::numeric_limits<uint>::max()
                    : static_cast<uint>(st.st_mtim.tv_sec);
  if (file_util::IsMusicFile(file->path)) {
    file->kind = ScannedFile::Kind::Music;
    file->id = file_util::GetStringMd5(file->path);
    if (metadata) {
      file->tags = metadata->readFileTags(file->path, file->size);
    }
  } else if (file_util::GetFileSuffix(file->path) == QLatin1String("cue")) {
    file->kind = ScannedFile::Kind::Cue;
    if (metadata) {
      file->sheet = metadata->readCueInfo(file->path);
    }
  }
}

void TagReadQueue::push(const QString& path) {
  if (chunks_.empty() || chunks_.back()->started) {
    chunks_.push_back(std::make_shared<Chunk>());
    chunks_.back()->files.reserve(kChunkSize);
  }
  chunks_.back()->files.emplace_back();
  chunks_.back()->files.back().path = path;
  ++queued_;
  if (chunks_.back()->files.size() == kChunkSize) {
    start(chunks_.back());
  }
}

void TagReadQueue::start(const std::shared_ptr<Chunk>& chunk) {
  chunk->started = true;
  const MediaMetadata* metadata = metadata_;
  const std::atomic<bool>* stopping = stopping_;
  // The chunk is shared: the queue may drop it only after the read is done.
  chunk->read = QtConcurrent::run(&pool_, [metadata, stopping, chunk] {
    for (ScannedFile& file : chunk->files) {
      if (stopping->load()) {
        return;
      }
      read(metadata, &file);
    }
  });
}

bool TagReadQueue::full() const {
  return queued_ >= pool_.maxThreadCount() * kQueuedPerThread;
}

ScannedFile TagReadQueue::takeFirst() {
  const std::shared_ptr<Chunk> chunk = chunks_.front();
  if (!chunk->started) {
    start(chunk);
  }
  // Waiting for a read that no thread has begun runs it on this thread.
  chunk->read.waitForFinished();
  ScannedFile file = std::move(chunk->files[taken_]);
  --queued_;
  if (++taken_ == chunk->files.size()) {
    chunks_.pop_front();
    taken_ = 0;
  }
  return file;
}

}  // namespace service
