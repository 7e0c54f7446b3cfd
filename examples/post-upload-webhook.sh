#!/bin/sh
# post-upload-webhook.sh: posts one new upload to a chat through its webhook,
# for `gleantop uploads --new --mark chat --exec /path/to/post-upload-webhook.sh`.
# gleantop gives the upload in GLEAN_UPLOAD_* variables (and as JSON on
# standard input); the message is built here as JSON data with jq, never as
# shell text, so nothing a caller typed can run. Exit status 0 only when the
# chat took the post: anything else leaves the upload for the next run.
#
# Set WEBHOOK_URL (Discord, Slack, Mattermost and Matrix bridges take a JSON
# body with a "content" or "text" field; this sends both).
set -eu

: "${WEBHOOK_URL:?set WEBHOOK_URL to the chat's webhook address}"

text="New upload on node $GLEAN_UPLOAD_NODE: $GLEAN_UPLOAD_FILE by $GLEAN_UPLOAD_FIRST_NAME $GLEAN_UPLOAD_LAST_NAME ($GLEAN_UPLOAD_DATE $GLEAN_UPLOAD_TIME)"
body=$(jq -n --arg text "$text" '{content: $text, text: $text}')

# --fail: an HTTP error is a failure; --max-time: a hung server too.
curl --silent --show-error --fail --max-time 20 \
  -H 'Content-Type: application/json' --data-binary "$body" "$WEBHOOK_URL" > /dev/null
