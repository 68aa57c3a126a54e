#pragma once

#include <nlohmann/json_fwd.hpp>

using TJson = nlohmann::ordered_json;
