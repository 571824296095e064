/*
 * Builds the cancelled error and prints any JobError by its text alone, without its kind.
 */
#include "events/job_error.h"

#include <ostream>

namespace qo {

JobError JobError::cancelled() { return JobError(Kind::cancelled, "cancelado"); }

std::ostream& operator<<(std::ostream& out, const JobError& error) { return out << error.text(); }

}  // namespace qo
