// The JSON solution of a solved batch request (solution_json.cpp).
#pragma once
#include "core/internal.h"

#include <string>

namespace xrv {
int batch_solution_json(XRVmodel *model, std::string *json, std::string *err);
}  // namespace xrv
