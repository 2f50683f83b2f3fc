#include "support/FakePlayHead.h"

using namespace kiv;
