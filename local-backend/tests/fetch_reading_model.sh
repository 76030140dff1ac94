#!/usr/bin/env bash
# Fetches the categories' sentence encoder from the model hub into a folder, once: the files
# the backend reads from QUIBRA_READING_MODEL. Usage: fetch_reading_model.sh FOLDER [REPO]
set -euo pipefail
folder=$1
repo=${2:-sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2}
endpoint=${HF_ENDPOINT:-https://huggingface.co}
mkdir -p "$folder"
for file in config.json sentencepiece.bpe.model model.safetensors; do
  [ -s "$folder/$file" ] && continue
  curl -fsSL --retry 3 -o "$folder/$file.part" "$endpoint/$repo/resolve/main/$file"
  mv "$folder/$file.part" "$folder/$file"
done
