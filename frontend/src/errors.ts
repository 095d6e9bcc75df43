// The text shown for a failure: the message of an Error (the backend's own text for a rejected
// call), else the value as text.
export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e)
}
