#include "support/FakePlayHead.h"
