// File formats shared by the game and the configuration program.
#pragma once
