#include "social/WeddingHall.h"

WeddingHall g_WeddingHall;
