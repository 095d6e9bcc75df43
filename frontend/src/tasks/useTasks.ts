// The page's one task store, made by the root with the real bridge and handed down to the
// components that show or command tasks.
import { inject, provide, type InjectionKey } from 'vue'
import * as bridge from '../bridge'
import { confirmShutdownReminder } from '../boxes'
import { notify } from '../messages'
import { createTaskStore, type TaskStore } from './taskStore'

const key: InjectionKey<TaskStore> = Symbol('tasks')

/** Makes the store and subscribes it at once: before the event stream opens, nothing is missed. */
export function provideTasks(): TaskStore {
  const store = createTaskStore({
    call: bridge.call,
    on: bridge.on,
    onReconnect: bridge.onReconnect,
    onConnection: bridge.onConnection,
    tell: { failure: (e) => notify.failure(e), success: notify.success },
    keepShutdownReminder: confirmShutdownReminder,
    frame: (fn) => requestAnimationFrame(fn),
    cancelFrame: (id) => cancelAnimationFrame(id),
    after: (ms, fn) => window.setTimeout(fn, ms),
    cancelAfter: (id) => window.clearTimeout(id),
    every: (ms, fn) => window.setInterval(fn, ms),
    cancelEvery: (id) => window.clearInterval(id),
    now: () => performance.now(),
  })
  store.start()
  provide(key, store)
  return store
}

/** The store the root provided. */
export function useTasks(): TaskStore {
  const store = inject(key)
  if (!store) throw new Error('useTasks outside the page')
  return store
}
