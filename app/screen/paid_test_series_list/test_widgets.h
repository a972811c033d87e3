#pragma once

// The phone layout's test kit: test cards, controls, dialogs and sheets; the attempt parts; the
// solution and result parts.

#include "app/screen/paid_test_series_list/test_widgets_attempt.h"
#include "app/screen/paid_test_series_list/test_widgets_base.h"
#include "app/screen/paid_test_series_list/test_widgets_cards.h"
#include "app/screen/paid_test_series_list/test_widgets_result.h"
