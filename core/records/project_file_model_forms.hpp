#pragma once

// The model records that the project files hold inside them are written exactly as they travel
// elsewhere; their declarations are the wire forms'.

#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"
#include "core/records/project_wire_timeline.hpp"
#include "core/records/project_wire_board.hpp"
