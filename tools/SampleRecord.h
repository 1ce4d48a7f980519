#pragma once

#include "record/ApplicantRecord.h"

// A made-up applicant with every field filled in and a few entries in each
// list, for the pictures in docs/.
ApplicantRecord SampleRecord();
