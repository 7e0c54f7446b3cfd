#pragma once
// DOS text files on a Linux host: the format (dos_format.h), a line reader
// (dos_line_reader.h, over the line map of line_map.h) and a line writer
// (dos_line_writer.h).
#include "common/dos/dos_format.h"
#include "common/dos/dos_line_reader.h"
#include "common/dos/dos_line_writer.h"
