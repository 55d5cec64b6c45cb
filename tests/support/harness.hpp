#pragma once
// The headless harness: the real engine on the null renderer, virtual audio and a fixed clock.
