// The library's batch object: one opened request and its cached attributes.
#pragma once
#include "batch/queue_store.h"
#include "core/internal.h"

struct _XRVbatch {
  XRV_HANDLE_MEMORY
  XRVenv *env = nullptr;                    // own environment; errors land here
  std::unique_ptr<xrv::QueueStore> store;   // connection to the queue
  std::string id;
  xrv::RequestState cached;                 // as of the last open, update, abort or retry
};
