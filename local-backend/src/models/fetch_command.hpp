#pragma once
// `quibra-backend fetch-model [NAME]`: the speech model fetched (or found) before the server
// needs it, with a progress bar on a terminal; the folder is printed when it is ready.
namespace quibra::models {
int fetch_model_command(int argc, char** argv);
}
